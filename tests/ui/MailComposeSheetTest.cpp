/*
 * Checks the mail composer sheet against a fake desktop open service that reports which URL
 * schemes have a handler and records every URL it is asked to open. Each case builds a sheet over
 * that fake and fills recipients, subject and body. It then either reads the widgets back, or
 * clicks Send and takes apart the single mailto: URL the fake received, or ends the sheet by
 * cancel, close or a failed send and counts the didFinishWithResult emissions. Each data-driven
 * test has a *_data function that adds the rows, which the test of the same name reads back with
 * QFETCH.
 */
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QUrlQuery>

#include "tests/qtsupport/FakeOpenService.h"
#include "ui/MailComposeSheet.h"

using farrowcast::MailComposeResult;
using farrowcast::MailComposeSheet;
using farrowcast::test::FakeOpenService;

// Lets MailComposeResult be used as a QTest data column and be read out of QSignalSpy's QVariant
// arguments with value<>().
Q_DECLARE_METATYPE(MailComposeResult)

namespace {

// An HTML body of four line breaks and then one small-font line, so it renders to four blank lines
// followed by the text; the first send row expects exactly that as four CRLF pairs.
const QString kFooter = "<br/><br/><br/><br/><font size='-3'> iOS app version number: 1.2</font>";

}  // namespace

// The desktop's mail composer: what it shows, the mailto: address it hands on, and how it finishes.
class MailComposeSheetTest final : public QObject {
  Q_OBJECT

 private slots:
  // A service with mailto among its schemes can send; one with only https cannot.
  void can_send_mail_when_mailto_has_a_handler_data() {
    QTest::addColumn<QStringList>("schemes");
    QTest::addColumn<bool>("expected");
    QTest::newRow("mail_program_registered") << QStringList{"mailto", "https"} << true;
    QTest::newRow("no_mail_program") << QStringList{"https"} << false;
  }

  void can_send_mail_when_mailto_has_a_handler() {
    QFETCH(QStringList, schemes);
    QFETCH(bool, expected);
    // The fake takes a set of schemes, so the row's list is copied into one.
    const FakeOpenService desktop(QSet<QString>(schemes.begin(), schemes.end()));
    QCOMPARE(MailComposeSheet::canSendMail(desktop), expected);
  }

  void shows_recipient_subject_and_rendered_body() {
    FakeOpenService desktop({"mailto"});
    MailComposeSheet sheet(desktop);
    sheet.setToRecipients({"show@farrowcast.invalid"});
    sheet.setSubject("Farrowcast Email");
    // true marks the body as HTML, so the view must render it rather than show its tags.
    sheet.setMessageBody(kFooter, true);
    QCOMPARE(sheet.findChild<QLabel*>("toLabel")->text(), QString("show@farrowcast.invalid"));
    QCOMPARE(sheet.findChild<QLabel*>("subjectLabel")->text(), QString("Farrowcast Email"));
    // Rendered, not shown as markup.
    const QString shown = sheet.findChild<QTextBrowser*>("bodyView")->toPlainText();
    // Trimmed because the leading line breaks render as blank lines; on failure the shown text is
    // printed.
    QVERIFY2(shown.trimmed() == "iOS app version number: 1.2", qPrintable(shown));
    // The getter returns the markup as set, not the rendered text.
    QCOMPARE(sheet.messageBody(), kFooter);
  }

  // A mailto: body is plain text: an HTML body goes as the text it renders to, every line ending CRLF.
  void send_hands_every_field_over_exactly_data() {
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("isHtml");
    QTest::addColumn<QString>("handed");
    QTest::newRow("html_footer_goes_as_its_text")
        << "Farrowcast Email" << kFooter << true << "\r\n\r\n\r\n\r\niOS app version number: 1.2";
    // Both fields carry &, =, ?, # and %20, so any value not escaped would split into extra query
    // items or decode into a space; the count of exactly two items below catches the first case.
    QTest::newRow("field_separators_in_body") << "a&b=c"
                                              << "1&subject=x?#=%20+" << false << "1&subject=x?#=%20+";
    // Non-ASCII text must come back intact after decoding in both the subject and the rendered
    // HTML body.
    QTest::newRow("non_ascii") << "Grüße"
                               << "<p>β ü</p>" << true << "β ü";
    // Entities decode to their characters, and the break between the two paragraphs becomes a
    // single CRLF.
    QTest::newRow("html_entities_and_paragraphs")
        << "s"
        << "<p>Fish &amp; chips</p><p>x &lt;b&gt;&nbsp;y</p>" << true << "Fish & chips\r\nx <b> y";
    // LF, CRLF and a lone CR each become one CRLF, and an existing CRLF is not doubled.
    QTest::newRow("plain_line_ends_become_crlf")
        << "s"
        << "one\ntwo\r\nthree\rfour" << false << "one\r\ntwo\r\nthree\r\nfour";
  }

  void send_hands_every_field_over_exactly() {
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QFETCH(bool, isHtml);
    QFETCH(QString, handed);
    FakeOpenService desktop({"mailto"});
    MailComposeSheet sheet(desktop);
    sheet.setToRecipients({"show+x@farrowcast.invalid"});
    sheet.setSubject(subject);
    sheet.setMessageBody(body, isHtml);
    // The spy is set up before the click so that an emission made during the click is recorded.
    QSignalSpy finished(&sheet, &MailComposeSheet::didFinishWithResult);
    QTest::mouseClick(sheet.sendButton(), Qt::LeftButton);

    QCOMPARE(desktop.opened().size(), 1);
    const QUrl& url = desktop.opened().front();
    QCOMPARE(url.scheme(), QString("mailto"));
    // The + in the address must reach the path as it is, not turned into a space.
    QCOMPARE(url.path(QUrl::FullyDecoded), QString("show+x@farrowcast.invalid"));
    const QUrlQuery query(url);
    QCOMPARE(query.queryItems().size(), 2);
    QCOMPARE(query.queryItemValue("subject", QUrl::FullyDecoded), subject);
    QCOMPARE(query.queryItemValue("body", QUrl::FullyDecoded), handed);
    QCOMPARE(sheet.messageBody(), body);  // the sheet keeps the body as it was set
    QCOMPARE(finished.size(), 1);
    // Signal argument 1 carries the result; argument 0 is the sheet itself, as the finish test
    // checks.
    QCOMPARE(finished.front().at(1).value<MailComposeResult>(), MailComposeResult::Sent);
  }

  void body_is_encoded_as_utf8_bytes() {
    FakeOpenService desktop({"mailto"});
    MailComposeSheet sheet(desktop);
    sheet.setToRecipients({"a@b.invalid"});
    sheet.setSubject("Farrowcast Email");
    sheet.setMessageBody("<br/>β", true);
    // <br/> goes as %0D%0A, the space in the subject goes as %20, and β goes as its two UTF-8
    // bytes, each percent-encoded.
    QCOMPARE(sheet.mailtoUrl().toString(QUrl::FullyEncoded),
             QString("mailto:a@b.invalid?subject=Farrowcast%20Email&body=%0D%0A%CE%B2"));
  }

  void finishes_once_with_its_result_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<MailComposeResult>("expected");
    QTest::newRow("cancel_button") << "cancel" << MailComposeResult::Cancelled;
    QTest::newRow("window_closed") << "close" << MailComposeResult::Cancelled;
    // The handler is removed after the sheet is built, so Send fails when it is clicked and
    // nothing is opened.
    QTest::newRow("mail_program_gone_fails") << "send_without_handler" << MailComposeResult::Failed;
  }

  void finishes_once_with_its_result() {
    QFETCH(QString, how);
    QFETCH(MailComposeResult, expected);
    FakeOpenService desktop({"mailto"});
    MailComposeSheet sheet(desktop);
    sheet.setToRecipients({"a@b.invalid"});
    // Shown so that close() acts on a visible window, as a user closing it would.
    sheet.show();
    QSignalSpy finished(&sheet, &MailComposeSheet::didFinishWithResult);
    if (how == "cancel") {
      QTest::mouseClick(sheet.cancelButton(), Qt::LeftButton);
    } else if (how == "close") {
      sheet.close();
    } else {
      // An empty set leaves no scheme openable, so the send attempt fails.
      desktop.setOpenableSchemes({});
      QTest::mouseClick(sheet.sendButton(), Qt::LeftButton);
    }
    sheet.close();  // a later close after finishing reports nothing more
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.front().at(0).value<MailComposeSheet*>(), &sheet);
    QCOMPARE(finished.front().at(1).value<MailComposeResult>(), expected);
    // No way of finishing here opens a URL, not even the failed send.
    QVERIFY(desktop.opened().isEmpty());
  }

  void controls_are_named() {
    FakeOpenService desktop;
    MailComposeSheet sheet(desktop);
    QCOMPARE(sheet.sendButton()->accessibleName(), QString("Send"));
    QCOMPARE(sheet.cancelButton()->accessibleName(), QString("Cancel"));
  }
};

QTEST_MAIN(MailComposeSheetTest)
#include "MailComposeSheetTest.moc"
