#pragma once
// The form loader of the window: Qt's run-time loader that also knows the program's own
// widget kinds, by the class names the form uses ("ImageView", "PlotWidget").

#include <QUiLoader>

namespace pel {

class FormLoader : public QUiLoader {
    Q_OBJECT
public:
    explicit FormLoader(QObject* parent = nullptr);
    QWidget* createWidget(const QString& className, QWidget* parent = nullptr, const QString& name = QString()) override;
};

}  // namespace pel
