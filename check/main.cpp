// checker <input file> <output file> <answer file> [<result file>]
#include "check/driver.h"
#include "framework/framework.h"

int main(int argc, char** argv) {
  checker::StartUp(argc, argv);
  checker::CheckLayout();
}
