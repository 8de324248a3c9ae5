// The checker framework: what every check needs and nothing of any one task.
// StartUp reads the command line and opens the three streams of the run; a
// check then reads them through InStream and ends every run with Quit.
#pragma once

#include "framework/in_stream.h"
#include "framework/locate.h"
#include "framework/run.h"
#include "framework/startup.h"
#include "framework/verdict.h"
#include "text/char_set.h"
#include "text/cp866.h"
#include "text/short_string.h"
