// quenlith-engine: runs whisper.cpp in a process of its own, so that an abort
// inside the native engine never takes the application down.
#include <whisper.h>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("quenlith-engine with whisper.cpp %s\n%s\n", whisper_version(), whisper_print_system_info());
        return 0;
    }
    std::fprintf(stderr, "usage: quenlith-engine --version\n");
    return 2;
}
