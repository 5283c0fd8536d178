// The users and groups the end-to-end tests act as, and ACLs in the kernel's attribute form.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <initializer_list>
#include <string>

namespace mivlo::e2e {

inline constexpr uid_t kNobody = 65534;
// Users and groups that exist only as numbers: enough for the kernel's permission checks.
inline constexpr uid_t kOwner = 4001;
inline constexpr uid_t kRunner = 4002;
inline constexpr uid_t kAclUser = 4003;
inline constexpr gid_t kShared = 4100;
inline constexpr gid_t kForeign = 4200;

struct AclEntry {
  std::uint16_t tag;  // 0x01 owner, 0x02 named user, 0x04 owning group, 0x10 mask, 0x20 others
  std::uint16_t permissions;
  std::uint32_t id;  // the named user's, else kAclNoId
};
inline constexpr std::uint32_t kAclNoId = 0xFFFFFFFF;

// An ACL as the system.posix_acl_* attributes hold it: version 2, then the entries, which must
// come sorted by tag.
inline std::string acl_attribute(std::initializer_list<AclEntry> entries) {
  std::string acl;
  auto put = [&acl](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) acl += static_cast<char>(value >> (8 * i));
  };
  put(2, 4);
  for (const AclEntry& e : entries) put(e.tag, 2), put(e.permissions, 2), put(e.id, 4);
  return acl;
}

}  // namespace mivlo::e2e
