// Reading a file as DOS text: carriage returns vanish wherever they stand and a
// Ctrl-Z ends the file.
#pragma once
#include <cstdio>

struct DosTextFile {
    std::FILE* f = nullptr;
    bool ended = false;
    bool failed = false;  // a read error, as opposed to the end of the file

    // Opens a regular file for reading; a folder is no text file.
    bool open(const char* name);
    void close();
    // The next character, or EOF at the end of the text.
    int get();
    ~DosTextFile() { close(); }
};
