// vellora-analyse: what would the tuner read from this recording?
#include <cstdio>
#include <string>
#include <vector>

#include "Analyse.h"

int main(int argc, char** argv) {
    static char buffer[1 << 20];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    return analyse::RunAnalyse(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
}
