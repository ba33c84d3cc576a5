#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("泽诺仓库管理系统"));
    label.resize(480, 160);
    label.show();
    return app.exec();
}
