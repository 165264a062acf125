// A tiny program that tests start through the shell layer: it writes its working folder
// and its arguments, one a line, to shellprobe.txt in MORAVISTA_HOME.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char **argv)
{
    const char *home = std::getenv("MORAVISTA_HOME");
    if (!home || !*home)
        return 2;
    const std::filesystem::path out = std::filesystem::path(home) / "shellprobe.txt";
    const std::filesystem::path tmp = std::filesystem::path(home) / "shellprobe.tmp";
    {
        std::ofstream f(tmp);
        f << std::filesystem::current_path().string() << '\n';
        for (int i = 1; i < argc; ++i)
            f << argv[i] << '\n';
    }
    std::filesystem::rename(tmp, out);
    return 0;
}
