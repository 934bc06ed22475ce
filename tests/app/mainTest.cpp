// The program started without any display: one line saying what is missing
// and how to get a display, exit status 1, before the window system starts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/ChildProcess.h"

#ifdef QUORVIA_PROGRAM

namespace {

TEST(ProgramStart, WithoutADisplaySaysSoInOneLineAndExitsWithOne) {
    const std::filesystem::path saida =
        std::filesystem::temp_directory_path() / ("quorvia-sem-tela-" + std::to_string(::getpid()) + ".txt");
    const int codigo = childprocess::Run(
        [&] {
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            ::unsetenv("QT_QPA_PLATFORM");
            const int fd = ::open(saida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0) return 250;
            ::dup2(fd, STDOUT_FILENO);
            ::dup2(fd, STDERR_FILENO);
            ::close(fd);
            // Run in an empty folder: nothing there to read or write.
            if (::chdir(std::filesystem::temp_directory_path().c_str()) != 0) return 251;
            ::execl(QUORVIA_PROGRAM, "quorvia", static_cast<char*>(nullptr));
            return 252;
        },
        60);
    std::stringstream texto;
    texto << std::ifstream(saida).rdbuf();
    std::filesystem::remove(saida);
    const std::string linha = texto.str();
    EXPECT_EQ(codigo, 1) << linha;
    ASSERT_FALSE(linha.empty());
    EXPECT_EQ(linha.find('\n'), linha.size() - 1) << "one line: " << linha;
    for (const char* esperado : {"DISPLAY", "WAYLAND_DISPLAY", "scripts/run", "VNC"})
        EXPECT_NE(linha.find(esperado), std::string::npos) << esperado << " in " << linha;
    // Nothing of the window system spoke before the line.
    EXPECT_EQ(linha.rfind("Quorvia: ", 0), 0u) << linha;
}

}  // namespace

#endif
