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
  // command line; the program has none of its own and ignores the rest.
  // "argc" and "argv" must outlive the application object.
  CQuillfernApp(int& argc, char** argv);

  // Shows the main dialog modally and returns when it has closed; its
  // result is not looked at.
  int InitInstance();
};

}  // namespace quillfern

#endif  // QUILLFERN_APP_QUILLFERN_APP_H_
