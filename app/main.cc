// quillfern: the desktop dialog.
#include "app/quillfern_app.h"

int main(int argc, char** argv) {
  quillfern::CQuillfernApp app(argc, argv);
  return app.InitInstance();
}
