// The program that holds the test programs' precompiled headers
// (TestPch.h): it is built only for them, and does nothing.
int main()
{
    return 0;
}
