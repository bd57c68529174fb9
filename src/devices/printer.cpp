#include "devices/printer.h"

FILE* printerStream;
