/*
 * Checks, without widgets, the texts the screens compose: the contact mail's recipient, subject
 * and HTML body, the version line of the hosts screen, and the profile address built from a screen
 * name. The data-driven cases show that each text is plain concatenation, with input neither
 * formatted, escaped, trimmed nor percent-encoded.
 */
#include <QTest>
#include <QUrl>

#include "screens/ContactMail.h"
#include "screens/HostsTexts.h"

using farrowcast::ContactMail;

// Needed so that an optional string can be a data column in version_line_data.
Q_DECLARE_METATYPE(std::optional<std::string>)

// The texts of the contact mail and the hosts screen, without widgets.
class ComposedTextsTest final : public QObject {
  Q_OBJECT

 private slots:
  void mail_with_version_1_2_fills_the_footer_and_nothing_else() {
    const ContactMail mail = ContactMail::compose("show@farrowcast.invalid", "1.2");
    QCOMPARE(mail.recipient, std::string("show@farrowcast.invalid"));
    QCOMPARE(mail.subject, std::string("Farrowcast Email"));
    QCOMPARE(mail.htmlBody,
             std::string("<br/><br/><br/><br/><font size='-3'> iOS app version number: 1.2</font>"));
  }

  // With no version, the footer still carries the label, followed directly by the closing tag.
  void mail_without_version_ends_after_the_label() {
    QCOMPARE(ContactMail::compose("a@b.invalid", std::nullopt).htmlBody,
             std::string("<br/><br/><br/><br/><font size='-3'> iOS app version number: </font>"));
  }

  void mail_version_is_inserted_unchanged_data() {
    QTest::addColumn<QString>("version");
    // Per-cent signs would be consumed if the version went through a format string. Markup stays
    // unescaped, and non-ASCII passes through as the UTF-8 that toStdString gives.
    QTest::newRow("per_cent_signs") << "1.2%@%d";
    QTest::newRow("markup") << "<b>2</b>&amp;";
    QTest::newRow("non_ascii") << "1.2-β";
  }

  void mail_version_is_inserted_unchanged() {
    QFETCH(QString, version);
    const std::string text = version.toStdString();
    QCOMPARE(ContactMail::compose("a@b.invalid", text).htmlBody,
             "<br/><br/><br/><br/><font size='-3'> iOS app version number: " + text + "</font>");
  }

  void version_line_data() {
    QTest::addColumn<std::optional<std::string>>("version");
    QTest::addColumn<QString>("expected");
    QTest::newRow("build_version_character_for_character")
        << std::optional<std::string>("1.2") << "Version 1.2";
    QTest::newRow("no_rounding") << std::optional<std::string>("1.20") << "Version 1.20";
    QTest::newRow("spaces_kept") << std::optional<std::string>(" 0.1.0 ") << "Version  0.1.0 ";
    // A missing version leaves only the word and its trailing space.
    QTest::newRow("missing_version") << std::optional<std::string>() << "Version ";
  }

  void version_line() {
    QFETCH(std::optional<std::string>, version);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(farrowcast::versionLine(version)), expected);
  }

  // The address as the hosts screen builds it and parses it strictly: only a valid one is ever opened.
  void profile_address_data() {
    QTest::addColumn<QString>("screenName");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    QTest::newRow("letters_digits_underscores") << "marlune_fm2"
                                                << "twitter://user?screen_name=marlune_fm2" << true;
    // The name goes into the address unencoded, so a blank makes the strict parse fail and the
    // address is never opened.
    QTest::newRow("title_with_blank_is_no_address") << "marlune fm"
                                                    << "twitter://user?screen_name=marlune fm" << false;
    QTest::newRow("per_cent_sign_is_no_address") << "50%off"
                                                 << "twitter://user?screen_name=50%off" << false;
    // An empty name still gives a strictly valid address with an empty query value.
    QTest::newRow("empty_title") << ""
                                 << "twitter://user?screen_name=" << true;
  }

  void profile_address() {
    QFETCH(QString, screenName);
    QFETCH(QString, address);
    QFETCH(bool, valid);
    const QString built = QString::fromStdString(farrowcast::profileAddress(screenName.toStdString()));
    QCOMPARE(built, address);
    // StrictMode rejects a raw blank, or a per-cent sign not followed by two hex digits, where the
    // tolerant mode would repair them.
    QCOMPARE(QUrl(built, QUrl::StrictMode).isValid(), valid);
  }
};

QTEST_GUILESS_MAIN(ComposedTextsTest)
#include "ComposedTextsTest.moc"
