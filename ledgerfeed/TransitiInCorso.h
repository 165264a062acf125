#pragma once
#include <QString>
#include <functional>
#include <stdexcept>
namespace ledgerfeed {
QString idPostazione();
void setArrestoDiProva(std::function<void(const QString &)> f);
class FileNonConsegnato : public std::runtime_error {
public:
    explicit FileNonConsegnato(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }
private:
    QString m_message;
};
}
