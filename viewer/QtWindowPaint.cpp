#include "QtWindowPaint.h"

#ifdef SKYPLAN_HAVE_QT_WIDGETS
#include <QAbstractScrollArea>
#include <QApplication>
#include <QString>
#include <QThread>
#include <QWidget>
#endif

namespace skyplan {

#ifdef SKYPLAN_HAVE_QT_WIDGETS
void markViewOpaque(const std::string& title)
{
    // HighGUI's Qt windows are top-level widgets titled with the window's
    // name, their picture drawn stretched over a scroll area's view.
    QApplication* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (application == nullptr || QThread::currentThread() != application->thread())
        return;
    const QString name = QString::fromStdString(title);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->windowTitle() != name)
            continue;
        for (QAbstractScrollArea* area : window->findChildren<QAbstractScrollArea*>()) {
            area->viewport()->setAutoFillBackground(false);
            area->viewport()->setAttribute(Qt::WA_OpaquePaintEvent, true);
        }
    }
}
#else
void markViewOpaque(const std::string&) { }
#endif

} // namespace skyplan
