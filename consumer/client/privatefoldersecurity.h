// The security of a working folder made in a folder that every user of the
// machine may write to, so that no other account can read the frames in it
// or plant an entry there.
#pragma once

#include <windows.h>

#include <vector>

class CPrivateFolderSecurity {
public:
    CPrivateFolderSecurity() = default;
    CPrivateFolderSecurity(const CPrivateFolderSecurity&) = delete;
    CPrivateFolderSecurity& operator=(const CPrivateFolderSecurity&) = delete;

    // Attributes for CreateDirectoryW with a DACL that grants the process's
    // user alone full access, inherited by every file and folder made inside,
    // and protected from the parent's, so that none of the shared folder's
    // entries reaches it. Made once; null with the last error when they
    // cannot be.
    SECURITY_ATTRIBUTES* Make();

private:
    std::vector<BYTE> m_user;  // TOKEN_USER, which holds the user's SID
    std::vector<BYTE> m_acl;
    SECURITY_DESCRIPTOR m_descriptor = {};
    SECURITY_ATTRIBUTES m_attributes = {};
};
