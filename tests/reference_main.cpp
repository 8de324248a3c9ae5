// The checker with the report read byte by byte through the stream's one-byte
// interface: the reference that the buffered fast path must agree with.
#include "check/driver.h"
#include "check/gap_scan.h"
#include "framework/framework.h"

int main(int argc, char** argv) {
  checker::StartUp(argc, argv);
  checker::CheckLayoutWith<checker::ByteByByte>();
}
