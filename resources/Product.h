/* What the program says about itself: the window, the About box and the
   version block all take it from here. UTF-8. */
#pragma once

#define PRODUCT_NAME "run-korvane"
#define PRODUCT_DESCRIPTION "Программа для запуска эмулятора korvane"
#define PRODUCT_VERSION "0.0.0.0"
#define PRODUCT_CREDIT "© run-korvane"  // one short line: it stands left of About
