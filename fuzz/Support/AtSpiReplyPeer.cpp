/*
 * Runs a private bus and plays scripted replies on it, so that a client's D-Bus reading code can
 * be fed arbitrary message bodies. The constructor starts the daemon, connects, claims both names
 * and only then starts the thread; a step that fails sets failure_ and leaves the rest undone.
 * From then on the thread takes calls off the connection, and each one gets a reply built from raw
 * bytes or an error. The caller's thread and the peer's share the list of replies and its position
 * under mutex_, and the atomic stopping_ ends the loop.
 */
#include "AtSpiReplyPeer.h"

#include <QFile>
#include <QProcessEnvironment>

#include <cstring>
#include <utility>

namespace {

const char* const registryName = "org.a11y.atspi.Registry";
const char* const accessibilityBusName = "org.a11y.Bus";

// Header field codes and the message type of a method return.
constexpr char replySerialField = 5;
constexpr char destinationField = 6;
constexpr char signatureField = 8;
constexpr char methodReturn = 2;
constexpr char noReplyExpected = 1;

// Alignment counts from the start of the given array. That also holds for header fields built
// apart, because the fixed part before them is 16 bytes long, a multiple of 8.
void pad(QByteArray& bytes, qsizetype alignment) {
    while (bytes.size() % alignment != 0) {
        bytes.append('\0');
    }
}

// Least significant byte first: 0x01020304 is appended as 04 03 02 01.
void appendUint32(QByteArray& bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.append(static_cast<char>((value >> shift) & 0xff));
    }
}

// A method return to serial, sent to destination, with the reply's
// signature and body: the whole message as it goes on the wire.
QByteArray marshalledReply(const AtSpiReplyPeer::Reply& reply, std::uint32_t serial,
                           std::uint32_t replySerial, const QByteArray& destination) {
    // The fields are built first because their length goes ahead of them in the message. Each one
    // starts on a multiple of 8: the reply serial takes 8 bytes, a destination of ":1.5" another
    // 13, so a signature field is padded from 21 to 24.
    QByteArray fields;
    fields.append(replySerialField).append('\1').append('u').append('\0');
    appendUint32(fields, replySerial);
    pad(fields, 8);
    fields.append(destinationField).append('\1').append('s').append('\0');
    appendUint32(fields, static_cast<std::uint32_t>(destination.size()));
    fields.append(destination).append('\0');
    if (!reply.signature.isEmpty()) {
        pad(fields, 8);
        fields.append(signatureField).append('\1').append('g').append('\0');
        // A signature's length is a single byte, unlike a string's four, so scriptedReply must
        // turn away anything above 255 first.
        fields.append(static_cast<char>(reply.signature.size())).append(reply.signature);
        fields.append('\0');
    }
    QByteArray message;
    message.append('l').append(methodReturn).append(noReplyExpected).append('\1');
    appendUint32(message, static_cast<std::uint32_t>(reply.body.size()));
    appendUint32(message, serial);
    // This length leaves out the padding that follows the fields, so it is taken before the
    // message is padded for the body.
    appendUint32(message, static_cast<std::uint32_t>(fields.size()));
    message.append(fields);
    pad(message, 8);
    message.append(reply.body);
    return message;
}

bool writeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

} // namespace

AtSpiReplyPeer::AtSpiReplyPeer() {
    const QString configuration = folder_.filePath(QStringLiteral("bus.conf"));
    const QByteArray text =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
        "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>session</type><listen>unix:path=" +
        folder_.filePath(QStringLiteral("bus")).toUtf8() +
        "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
        "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
        "<allow own=\"*\"/></policy></busconfig>\n";
    if (!folder_.isValid() || !writeFile(configuration, text)) {
        failure_ = QStringLiteral("cannot write the bus configuration");
        return;
    }
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--config-file=") + configuration, QStringLiteral("--nofork"),
                   QStringLiteral("--print-address=1")});
    QByteArray printed;
    // The address may arrive in pieces, so reading goes on until its line ends. The ten seconds
    // apply to each wait, not to the whole start.
    while (!printed.contains('\n') && daemon_.waitForReadyRead(10'000)) {
        printed += daemon_.readAllStandardOutput();
    }
    address_ = QString::fromUtf8(printed).trimmed();
    if (address_.isEmpty()) {
        failure_ = QStringLiteral("dbus-daemon did not start");
        return;
    }
    // The connection is opened on this thread and used on another, so libdbus needs its locking
    // set up beforehand.
    dbus_threads_init_default();
    DBusError error;
    dbus_error_init(&error);
    // A private connection is shared with no other user of this address in the process, and
    // libdbus allows only such a connection to be closed by its owner.
    connection_ = dbus_connection_open_private(address_.toUtf8().constData(), &error);
    if (connection_ == nullptr || !dbus_bus_register(connection_, &error)) {
        failure_ = QStringLiteral("cannot connect to the bus: ") + QString::fromUtf8(error.message);
        dbus_error_free(&error);
        return;
    }
    // With this setting on, libdbus would end the whole process when the bus goes away.
    dbus_connection_set_exit_on_disconnect(connection_, FALSE);
    for (const char* name : {registryName, accessibilityBusName}) {
        if (dbus_bus_request_name(connection_, name, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) !=
            DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
            failure_ = QStringLiteral("cannot own ") + QString::fromLatin1(name);
            dbus_error_free(&error);
            return;
        }
    }
    thread_ = std::thread([this] { run(); });
}

AtSpiReplyPeer::~AtSpiReplyPeer() {
    // The thread must be joined before the connection is closed, since run uses it until it
    // returns. The checks also cover a constructor that stopped early, with no thread, connection
    // or daemon.
    stopping_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    if (connection_ != nullptr) {
        dbus_connection_close(connection_);
        dbus_connection_unref(connection_);
    }
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        daemon_.waitForFinished(5'000);
    }
}

void AtSpiReplyPeer::answerWith(std::vector<Reply> replies) {
    // The list and its position change under one lock, so the thread cannot use an old position
    // with a new list. Replies left over from the previous list are dropped.
    const std::lock_guard lock(mutex_);
    replies_ = std::move(replies);
    nextReply_ = 0;
}

void AtSpiReplyPeer::run() {
    // The wait lasts at most 50 ms, which bounds how long an idle peer takes to notice stopping_;
    // a lost connection ends the loop too.
    while (!stopping_ && dbus_connection_read_write(connection_, 50)) {
        while (DBusMessage* const message = dbus_connection_pop_message(connection_)) {
            if (dbus_message_get_type(message) == DBUS_MESSAGE_TYPE_METHOD_CALL) {
                answer(message);
            }
            dbus_message_unref(message);
        }
    }
}

void AtSpiReplyPeer::answer(DBusMessage* call) {
    DBusMessage* reply = nullptr;
    // The bus name serves as the interface name here. This call uses up no scripted reply.
    if (dbus_message_is_method_call(call, accessibilityBusName, "GetAddress")) {
        reply = dbus_message_new_method_return(call);
        const QByteArray address = address_.toUtf8();
        const char* text = address.constData();
        dbus_message_append_args(reply, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
    } else {
        reply = scriptedReply(call);
    }
    // Answering with an error spares the caller from waiting for its timeout.
    if (reply == nullptr) {
        reply = dbus_message_new_error(call, DBUS_ERROR_FAILED, "no reply");
    }
    dbus_connection_send(connection_, reply, nullptr);
    dbus_connection_flush(connection_);
    dbus_message_unref(reply);
}

DBusMessage* AtSpiReplyPeer::scriptedReply(DBusMessage* call) {
    Reply reply;
    {
        const std::lock_guard lock(mutex_);
        if (nextReply_ >= replies_.size()) {
            return nullptr;
        }
        // The position moves on even if the reply is refused below, so a bad reply costs exactly
        // one call. The copy lets the marshalling run without the lock.
        reply = replies_[nextReply_++];
    }
    const char* const sender = dbus_message_get_sender(call);
    if (sender == nullptr || reply.signature.size() > 255 || reply.signature.contains('\0')) {
        return nullptr;
    }
    const QByteArray bytes =
        marshalledReply(reply, nextSerial_++, dbus_message_get_serial(call), QByteArray(sender));
    DBusError error;
    dbus_error_init(&error);
    // Demarshalling validates the bytes and gives null for a malformed message, which answer turns
    // into an error.
    DBusMessage* const message =
        dbus_message_demarshal(bytes.constData(), static_cast<int>(bytes.size()), &error);
    dbus_error_free(&error);
    return message;
}
