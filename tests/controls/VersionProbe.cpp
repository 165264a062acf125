// A tiny program for the version-caption tests: a form titled "Prova" with the version
// caption set as the suite's main windows set it. Prints the caption after UpdateCaption
// and the language/code page the caption read; with the argument "flags" it shows the
// flags of the fixed information instead of the file version.
#include "VelVersCpt.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QWidget form;
    form.setWindowTitle(QStringLiteral("Prova"));
    auto *caption = new TVelVersionCaptionForm(&form);
    if (app.arguments().value(1) == QLatin1String("flags"))
        caption->setVersionResource(TVelVersionCaptionForm::vrFlags);
    caption->setInfoPrefix(QStringLiteral("Vers."));
    caption->setShowInfoPrefix(true);
    caption->setLangCharset(QStringLiteral("-1"));
    caption->setShowParentheses(true);
    caption->UpdateCaption();
    std::printf("%s\n%s\n", qUtf8Printable(form.windowTitle()), qUtf8Printable(caption->LangCharset()));
    return 0;
}
