// arvenor [ARCHIVE]: the editor, optionally opening ARCHIVE at start-up.
#include <QApplication>
#include <QSurfaceFormat>

#include "ui/main_window.h"
#include "ui/user_dialogs.h"
#include "viewers/gl_window.h"

int main(int argc, char** argv) {
  // Every OpenGL context of the program offers fixed-function drawing.
  QSurfaceFormat format = QSurfaceFormat::defaultFormat();
  format.setVersion(2, 1);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  QSurfaceFormat::setDefaultFormat(format);

  QApplication app(argc, argv);
  QApplication::setApplicationName("Arvenor");
  QApplication::setOrganizationName("Arvenor");

  arvenor::QtDialogs dialogs;
  arvenor::TFArvenorMain window(dialogs);
  dialogs.SetParent(&window);
  window.show();
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  window.FormCreate(arguments);
  return app.exec();
}
