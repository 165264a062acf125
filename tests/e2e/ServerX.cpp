#include "ServerX.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>

namespace e2e {

namespace {

// The key symbols the tests type besides digits and letters.
constexpr uint32_t kTab = 0xff09, kReturn = 0xff0d, kEscape = 0xff1b, kHome = 0xff50, kDown = 0xff54,
                   kShift = 0xffe1, kAlt = 0xffe9;

template <typename T>
struct Risposta {
    T *r;
    explicit Risposta(T *reply) : r(reply) {}
    ~Risposta() { std::free(r); }
    T *operator->() const { return r; }
    explicit operator bool() const { return r != nullptr; }
};

xcb_atom_t atomo(xcb_connection_t *c, const char *nome)
{
    Risposta r(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(nome)), nome), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QString titolo(xcb_connection_t *c, xcb_window_t w)
{
    for (const auto &[nome, tipo] : {std::pair{"_NET_WM_NAME", "UTF8_STRING"}, {"WM_NAME", ""}}) {
        const xcb_atom_t t = *tipo ? atomo(c, tipo) : xcb_atom_t(XCB_GET_PROPERTY_TYPE_ANY);
        Risposta r(xcb_get_property_reply(c, xcb_get_property(c, 0, w, atomo(c, nome), t, 0, 256), nullptr));
        if (r && r->format == 8 && xcb_get_property_value_length(r.r) > 0)
            return QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(r.r)),
                                     xcb_get_property_value_length(r.r));
    }
    return {};
}

} // namespace

bool aspetta(const std::function<bool()> &condizione, int ms)
{
    QDeadlineTimer scadenza(ms);
    while (!condizione()) {
        if (scadenza.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(30);
    }
    return true;
}

ServerX::ServerX()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        m_perche = QStringLiteral("Xvfb non installato");
        return;
    }
    // -displayfd: the server takes the first free display and writes its number.
    m_xvfb.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QByteArray numero;
    if (m_xvfb.waitForStarted(10000))
        while (!numero.contains('\n') && m_xvfb.waitForReadyRead(10000))
            numero += m_xvfb.readAllStandardOutput();
    bool ok = false;
    numero.trimmed().toInt(&ok);
    if (!ok) {
        m_perche = QStringLiteral("Xvfb non si avvia: ") + QString::fromLocal8Bit(m_xvfb.readAllStandardError());
        return;
    }
    m_display = QStringLiteral(":") + QString::fromLatin1(numero.trimmed());
    xcb_connection_t *c = xcb_connect(m_display.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        m_perche = QStringLiteral("Xvfb non risponde");
        return;
    }
    const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(c, &xcb_test_id);
    if (!xtest || !xtest->present) {
        xcb_disconnect(c);
        m_perche = QStringLiteral("Xvfb senza l'estensione XTEST");
        return;
    }
    m_c = c;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

ServerX::~ServerX()
{
    if (m_c)
        xcb_disconnect(m_c);
    if (m_xvfb.state() != QProcess::NotRunning) {
        m_xvfb.terminate();
        if (!m_xvfb.waitForFinished(5000))
            m_xvfb.kill();
        m_xvfb.waitForFinished(5000);
    }
}

uint32_t ServerX::finestra(const QString &cercato, bool inizio) const
{
    if (!m_c)
        return 0;
    Risposta albero(xcb_query_tree_reply(m_c, xcb_query_tree(m_c, m_root), nullptr));
    if (!albero)
        return 0;
    const xcb_window_t *figli = xcb_query_tree_children(albero.r);
    for (int i = xcb_query_tree_children_length(albero.r) - 1; i >= 0; --i) {
        Risposta a(xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, figli[i]), nullptr));
        if (!a || a->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        const QString t = titolo(m_c, figli[i]);
        if (inizio ? t.startsWith(cercato) : t == cercato)
            return figli[i];
    }
    return 0;
}

bool ServerX::aspettaFinestra(const QString &titolo, bool mostrata, int ms, bool inizio) const
{
    return aspetta([&] { return (finestra(titolo, inizio) != 0) == mostrata; }, ms);
}

QRect ServerX::geometria(uint32_t w) const
{
    Risposta g(xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, w), nullptr));
    Risposta t(xcb_translate_coordinates_reply(m_c, xcb_translate_coordinates(m_c, w, m_root, 0, 0), nullptr));
    if (!g || !t)
        return {};
    return QRect(t->dst_x, t->dst_y, g->width, g->height);
}

qint64 ServerX::processo(uint32_t w) const
{
    Risposta r(xcb_get_property_reply(
        m_c, xcb_get_property(m_c, 0, w, atomo(m_c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!r || r->format != 32 || xcb_get_property_value_length(r.r) < 4)
        return 0;
    return *static_cast<const uint32_t *>(xcb_get_property_value(r.r));
}

void ServerX::clic(const QPoint &p)
{
    xcb_test_fake_input(m_c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(p.x()), int16_t(p.y()), 0);
    xcb_flush(m_c);
    QThread::msleep(60);
    for (uint8_t tipo : {uint8_t(XCB_BUTTON_PRESS), uint8_t(XCB_BUTTON_RELEASE)}) {
        xcb_test_fake_input(m_c, tipo, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_c);
        QThread::msleep(60);
    }
}

uint8_t ServerX::codice(uint32_t keysym, bool &maiuscola) const
{
    const xcb_setup_t *setup = xcb_get_setup(m_c);
    const int primo = setup->min_keycode, n = setup->max_keycode - setup->min_keycode + 1;
    Risposta mappa(xcb_get_keyboard_mapping_reply(m_c, xcb_get_keyboard_mapping(m_c, uint8_t(primo), uint8_t(n)), nullptr));
    if (!mappa)
        return 0;
    const xcb_keysym_t *simboli = xcb_get_keyboard_mapping_keysyms(mappa.r);
    const int perTasto = mappa->keysyms_per_keycode;
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < perTasto && j < 2; ++j)
            if (simboli[k * perTasto + j] == keysym) {
                maiuscola = j == 1;
                return uint8_t(primo + k);
            }
    return 0;
}

void ServerX::premi(uint8_t tasto, bool giu)
{
    xcb_test_fake_input(m_c, giu ? XCB_KEY_PRESS : XCB_KEY_RELEASE, tasto, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(m_c);
    QThread::msleep(25);
}

void ServerX::batti(uint32_t keysym, bool conAlt)
{
    bool maiuscola = false, nessuna = false;
    const uint8_t k = codice(keysym, maiuscola);
    const uint8_t shift = codice(kShift, nessuna), alt = codice(kAlt, nessuna);
    if (conAlt)
        premi(alt, true);
    if (maiuscola)
        premi(shift, true);
    premi(k, true);
    premi(k, false);
    if (maiuscola)
        premi(shift, false);
    if (conAlt)
        premi(alt, false);
}

void ServerX::scrivi(const QString &testo)
{
    for (QChar ch : testo)
        batti(ch.toLatin1(), false);
}

void ServerX::tasto(const char *nome)
{
    const std::pair<const char *, uint32_t> tasti[] = {
        {"Tab", kTab}, {"Return", kReturn}, {"Escape", kEscape}, {"Home", kHome}, {"Down", kDown}};
    for (const auto &[n, simbolo] : tasti)
        if (std::strcmp(n, nome) == 0)
            batti(simbolo, false);
}

void ServerX::alt(char lettera)
{
    batti(uint32_t(lettera), true);
}

QImage ServerX::schermo() const
{
    const xcb_screen_t *s = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
    Risposta r(xcb_get_image_reply(m_c, xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, 0, 0, s->width_in_pixels,
                                                      s->height_in_pixels, ~0u),
                                   nullptr));
    if (!r)
        return {};
    return QImage(xcb_get_image_data(r.r), s->width_in_pixels, s->height_in_pixels, QImage::Format_RGB32).copy();
}

} // namespace e2e
