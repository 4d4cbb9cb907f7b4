// SPDX-License-Identifier: GPL-3.0-or-later
#include "confinement.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Confinement {

namespace {

// The rights of Landlock's later versions, named here for the system
// headers of older releases.
constexpr std::uint64_t kTruncate = 1ULL << 14;    // version 3
constexpr std::uint64_t kIoctlDev = 1ULL << 15;    // version 5
constexpr std::uint64_t kBindTcp = 1ULL << 0;      // version 4, network
constexpr std::uint64_t kConnectTcp = 1ULL << 1;
constexpr std::uint64_t kScopeAbstractUnix = 1ULL << 0;   // version 6
constexpr std::uint64_t kScopeSignal = 1ULL << 1;

// The ruleset's attributes as the kernel reads them, each version adding a
// field at the end.
struct RulesetAttr {
    std::uint64_t handledFs;
    std::uint64_t handledNet;
    std::uint64_t scoped;
};

// Landlock: every right that writes, makes or removes a file or folder is
// handled and granted nowhere; reading stays as it was. From version 4 the
// network's TCP is handled and granted nowhere too. Returns the version
// taken, or 0.
int landlock(bool &network)
{
#if defined(SYS_landlock_create_ruleset) && defined(SYS_landlock_restrict_self)
    const long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1)
        return 0;
    RulesetAttr attr{};
    attr.handledFs = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE
                     | LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG
                     | LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK
                     | LANDLOCK_ACCESS_FS_MAKE_SYM;
    std::size_t size = sizeof attr.handledFs;
    if (abi >= 2)
        attr.handledFs |= LANDLOCK_ACCESS_FS_REFER;
    if (abi >= 3)
        attr.handledFs |= kTruncate;
    if (abi >= 5)
        attr.handledFs |= kIoctlDev;
    if (abi >= 4) {
        attr.handledNet = kBindTcp | kConnectTcp;
        size = offsetof(RulesetAttr, scoped);
        network = true;
    }
    if (abi >= 6) {
        attr.scoped = kScopeAbstractUnix | kScopeSignal;
        size = sizeof attr;
    }
    const long fd = syscall(SYS_landlock_create_ruleset, &attr, size, 0);
    if (fd < 0) {
        network = false;
        return 0;
    }
    const bool ok = syscall(SYS_landlock_restrict_self, int(fd), 0) == 0;
    close(int(fd));
    if (!ok)
        network = false;
    return ok ? int(abi) : 0;
#else
    (void)network;
    return 0;
#endif
}

// seccomp: a socket of any family but the local one, and io_uring (which
// could open one past this filter), are refused with EACCES; everything
// else runs as before.
bool seccomp()
{
#if defined(__x86_64__)
    constexpr std::uint32_t arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr std::uint32_t arch = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
#if defined(__x86_64__) || defined(__aarch64__)
    constexpr std::uint32_t refuse = SECCOMP_RET_ERRNO | (EACCES & SECCOMP_RET_DATA);
    sock_filter filter[] = {
        // Another architecture's calls (a 32-bit entry) are refused whole.
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
#if defined(__x86_64__)
        // The x32 calls share the architecture's mark.
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, refuse),
#endif
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_io_uring_setup, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, refuse),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socket, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_UNIX, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, refuse),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#endif
}

} // namespace

std::string apply()
{
    // Both layers need it, and it stands on its own: nothing the reader
    // starts gains privileges.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return "the memory limit only";
    std::string taken;
    bool network = false;
    if (landlock(network) > 0)
        taken = network ? "Landlock (files and network)" : "Landlock (files)";
    if (seccomp())
        taken += taken.empty() ? "seccomp" : ", seccomp";
    return taken.empty() ? "no new privileges, the memory limit" : taken + ", no new privileges";
}

} // namespace Confinement
