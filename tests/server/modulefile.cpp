/*
 * Passes the TAVRIN_MODULE_PATH macro through BuildTreePath to locate the built module.
 */
#include "modulefile.h"

#include "buildtreepath.h"

std::wstring ModulePath() { return BuildTreePath(TAVRIN_MODULE_PATH); }
