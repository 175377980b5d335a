/*
 * Builds security attributes whose DACL holds a single entry, for the user of the process token,
 * and hands out the same pointer on later calls. They point into this object's own buffers, so
 * they are valid only while it lives.
 */
#include "privatefoldersecurity.h"

#include "scopedhandle.h"

SECURITY_ATTRIBUTES* CPrivateFolderSecurity::Make() {
    if (m_attributes.lpSecurityDescriptor) return &m_attributes;
    CKernelHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive())) return nullptr;
    DWORD size = 0;
    // Called without a buffer, this fails but leaves the needed byte count in size.
    GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
    if (size == 0) return nullptr;
    m_user.assign(size, 0);
    if (!GetTokenInformation(token.Get(), TokenUser, m_user.data(), size, &size)) return nullptr;
    const PSID user = reinterpret_cast<const TOKEN_USER*>(m_user.data())->User.Sid;

    // ACCESS_ALLOWED_ACE already counts the SID's first DWORD: a 28-byte SID takes 8 + 12 - 4 + 28
    // = 44 bytes.
    const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(user);
    m_acl.assign(aclSize, 0);
    const PACL acl = reinterpret_cast<PACL>(m_acl.data());
    if (!InitializeAcl(acl, aclSize, ACL_REVISION) ||
        !AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, FILE_ALL_ACCESS,
                               user) ||
        !InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&m_descriptor, TRUE, acl, FALSE) ||
        !SetSecurityDescriptorControl(&m_descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
        return nullptr;
    }
    // Filled in last, because a non-null descriptor marks the work as done; after a failure the
    // next call starts over.
    m_attributes = {sizeof m_attributes, &m_descriptor, FALSE};
    return &m_attributes;
}
