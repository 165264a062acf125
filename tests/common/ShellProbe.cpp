// A tiny program that tests start through the shell layer: it writes its working folder
// and its arguments, one a line, to shellprobe.txt in MORAVISTA_HOME. Started under
// another name (a link named after a program of the suite), it writes the same to
// shellprobe-<name>.txt as well, so tests can tell the programs apart.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

void record(const std::filesystem::path &home, const std::string &base, int argc, char **argv)
{
    const std::filesystem::path out = home / (base + ".txt");
    const std::filesystem::path tmp = home / (base + ".tmp");
    {
        std::ofstream f(tmp);
        f << std::filesystem::current_path().string() << '\n';
        for (int i = 1; i < argc; ++i)
            f << argv[i] << '\n';
    }
    std::filesystem::rename(tmp, out);
}

} // namespace

int main(int argc, char **argv)
{
    const char *home = std::getenv("MORAVISTA_HOME");
    if (!home || !*home)
        return 2;
    const std::string name = std::filesystem::path(argv[0]).filename().string();
    if (name != "shellprobe")
        record(home, "shellprobe-" + name, argc, argv);
    record(home, "shellprobe", argc, argv);
    return 0;
}
