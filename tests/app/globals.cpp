// The program's process-wide exit status, which main.cpp defines for the
// executable; the tests link the program's classes without main.
int AppReturnValue = 0;
