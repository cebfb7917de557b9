// ogxmode on the host: placeholder until the host wiring lands.
int main() { return 0; }
