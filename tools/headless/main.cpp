// vexa-headless: the same machine as vexa, without a window or a sound device.
#include "headless_host.h"

int main(int argc, char** argv) { return HeadlessMain(argc, argv); }
