/*
 * Passes the command line to PairvixMain, whose result becomes the exit code.
 */
#include "pairvix_app.h"

int main(int argc, char** argv) { return PairvixMain(argc, argv); }
