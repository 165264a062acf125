/* A program with nothing but version information, for the reader's tests. */
int main(void) { return 0; }
