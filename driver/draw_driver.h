// The R program that runs a command script for a drawing run and tells the
// calling program, line by line, what becomes of each picture.
#ifndef QUILLFERN_DRIVER_DRAW_DRIVER_H_
#define QUILLFERN_DRIVER_DRAW_DRIVER_H_

#include <string_view>

namespace quillfern {

// The R code of draw_driver.R, embedded by the build; line ends are "\n".
// Its header comment describes its arguments and the lines it writes.
std::string_view DrawDriverLines();

}  // namespace quillfern

#endif  // QUILLFERN_DRIVER_DRAW_DRIVER_H_
