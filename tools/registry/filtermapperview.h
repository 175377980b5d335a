#pragma once
// What the platform's filter mapper says about a filter, asked through its
// own interfaces only.

#include <windows.h>
#include <strmif.h>
#include <string>
#include <vector>

struct MappedFilter {
    std::wstring friendlyName;
    bool hasFilterData = false;
    DWORD merit = 0;  // from the filter data; 0 without it
};

// A query for IFilterMapper2::EnumMatchingFilters.
struct FilterQuery {
    DWORD minimumMerit = MERIT_DO_NOT_USE;
    const GUID* inputType = nullptr;   // major type and subtype; null: no input pin asked for
    bool render = false;               // the input pin must be rendered
    bool outputNeeded = false;         // any output pin
};

// The filters of class clsid that the mapper lists for the query. The calling
// thread must have COM initialised.
std::vector<MappedFilter> FindMappedFilters(REFCLSID clsid, const FilterQuery& query);
