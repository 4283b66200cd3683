/*
 * Reads a list of names byte by byte, collecting each line until its line feed and passing it to
 * EndLine, which checks it and appends it to the caller's vector. The first bad line stops the
 * reading, and names appended before it stay there, so a caller should drop the vector on failure.
 */
#include "FileList.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace analyse {
namespace {

// Closes a list opened by name. Standard input is never put into the owning pointer and so stays
// open.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// One line ended: a name unless empty; a carriage return before the line feed is part of no name.
bool EndLine(std::string& line, size_t number, std::vector<std::string>& files, std::string& error) {
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    if (line.find('\0') != std::string::npos) {
        error = "line " + std::to_string(number) + " holds a NUL byte";
        return false;
    }
    if (!line.empty()) {
        files.push_back(std::move(line));
    }
    // A moved-from string has no specified content, so it is emptied before the next line is
    // collected.
    line.clear();
    return true;
}

}  // namespace

bool ReadFileList(const std::string& path, std::vector<std::string>& files, std::string& error) {
    std::unique_ptr<std::FILE, FileCloser> owned;
    std::FILE* in = stdin;
    if (path != "-") {
        owned.reset(std::fopen(path.c_str(), "rb"));
        if (!owned) {
            error = std::string("cannot open the file list: ") + std::strerror(errno);
            return false;
        }
        in = owned.get();
    }
    std::string line;
    size_t number = 1;
    for (int c; (c = std::getc(in)) != EOF;) {
        if (c == '\n') {
            if (!EndLine(line, number++, files, error)) {
                return false;
            }
            continue;
        }
        // Tested before the byte is added, so memory stays bounded: 4096 bytes pass and one more
        // fails, even if it is a carriage return.
        if (line.size() >= MaximumNameBytes) {
            error = "line " + std::to_string(number) + " of the file list is longer than " +
                    std::to_string(MaximumNameBytes) + " bytes";
            return false;
        }
        line += char(c);
    }
    if (std::ferror(in) != 0) {
        error = std::string("cannot read the file list: ") + std::strerror(errno);
        return false;
    }
    // Handles a last line without a line feed. After a final line feed the line is empty and
    // nothing is added.
    return EndLine(line, number, files, error);
}

}  // namespace analyse
