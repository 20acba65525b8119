#include <cstdio>

int main() {
    std::puts("statmach-demo: the demo program is not written yet; the libraries, tools and tests were built.");
    return 0;
}
