// A page cannot start programs, and the browser's C library has no posix_spawnp. The desktop's pieces
// that start one (the link opener, the notifier) are replaced in the browser by the page's own forms
// (app/web_main.cpp); should one run anyway it gets the usual answer: the function is not implemented.

#include <spawn.h>

#include <cerrno>

extern "C" int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                            char* const[], char* const[]) {
    return ENOSYS;
}
