// Test helper: collects the messages sent through Qt's logging while it
// exists, instead of letting them reach standard error.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// Swaps in a message handler for one object's lifetime and appends each message to that object's
// list as it arrives. Qt takes a plain function pointer, so the static handler finds the object
// through a static pointer, which has room for one object at a time.
struct CapturedMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

class CapturedMessages {
public:
    CapturedMessages()
        : previous_(qInstallMessageHandler(&CapturedMessages::handle))
    {
        active_ = this;
    }
    CapturedMessages(const CapturedMessages&) = delete;
    CapturedMessages& operator=(const CapturedMessages&) = delete;
    ~CapturedMessages()
    {
        // Put back first, so that handle is no longer installed when active_ becomes null.
        qInstallMessageHandler(previous_);
        active_ = nullptr;
    }

    const QList<CapturedMessage>& messages() const { return messages_; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        active_->messages_.append({type, QByteArray(context.category), text});
    }

    static inline CapturedMessages* active_ = nullptr;
    QtMessageHandler previous_;
    QList<CapturedMessage> messages_;
};
