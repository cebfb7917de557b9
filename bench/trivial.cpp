// A C++ program that only starts and exits: the yardstick of bench/startup.sh.
int main() { return 0; }
