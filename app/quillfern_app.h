// The application object: sets up Qt, shows the main dialog and ends the
// program when it closes.
#ifndef QUILLFERN_APP_QUILLFERN_APP_H_
#define QUILLFERN_APP_QUILLFERN_APP_H_

#include <QApplication>

namespace quillfern {

class CQuillfernApp : public QApplication {
  Q_OBJECT

 public:
  // Qt takes the options it knows (-platform and the like) from the
  // command line; InitInstance reads the rest. "argc" and "argv" must
  // outlive the application object.
  CQuillfernApp(int& argc, char** argv);

  // Reads the command line (--help, --version, a folder for the folder
  // box), then shows the main dialog modally and returns when it has
  // closed; its result is not looked at. Returns the exit status: 2 for
  // arguments it does not know.
  int InitInstance();
};

}  // namespace quillfern

#endif  // QUILLFERN_APP_QUILLFERN_APP_H_
