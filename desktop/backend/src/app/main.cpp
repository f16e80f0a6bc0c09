#include "app/run.h"

int main() { return corvantis::app::run(); }
