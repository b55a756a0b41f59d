// Another C++ program on the same desktop: a toolkit program linked with the shared C++ run-time,
// which it uses the common ways (streams and their locale, strings, containers, an exception
// thrown and caught). While it runs, the pages of the run-time and of the toolkit it has touched
// are shared with the measured program, as they would be with the other C++ programs of a
// desktop, and count in the measured program's proportional set size only in part.
//
// Usage: companion READY_FIFO
// Writes one byte to READY_FIFO once it has done that work, then waits in the toolkit's loop
// until it is killed.
#include <gtk/gtk.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "Usage: companion READY_FIFO\n";
        return 2;
    }
    gtk_init(&argc, &argv);
    std::map<std::string, std::vector<int>> table;
    std::ostringstream text;
    try {
        for (int i = 0; i < 100; ++i)
            table["row " + std::to_string(i % 7)].push_back(i * 37 % 101);
        for (auto& [name, values] : table) {
            std::sort(values.begin(), values.end());
            text << name << ": " << values.front() << " .. " << values.back() << '\n';
        }
        throw std::runtime_error(text.str());
    } catch (const std::exception& failure) {
        std::clog << "companion ready after " << std::string(failure.what()).size()
                  << " characters\n";
    }
    if (const int ready = open(argv[1], O_WRONLY | O_CLOEXEC); ready >= 0) {
        const char byte = 1;
        if (write(ready, &byte, 1) != 1)
            std::perror("companion");
        close(ready);
    }
    gtk_main();
    return 0;
}
