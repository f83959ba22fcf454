"""UPO documents (urzędowe poświadczenie odbioru) in the v4-3 structure."""

import threading

from lxml import etree

UPO_NS = "http://upo.schematy.mf.gov.pl/KSeF/v4-3"


def _text(parent, tag, value):
    element = etree.SubElement(parent, "{%s}%s" % (UPO_NS, tag))
    element.text = value
    return element


def timestamp(moment):
    return moment.isoformat(timespec="milliseconds")


class UpoWriter:
    """Writes UPOs and checks each against the schema before it is handed out."""

    def __init__(self, schema_path):
        self.schema = etree.XMLSchema(etree.parse(schema_path))
        self._lock = threading.Lock()

    def write(self, session, invoices, page=None) -> bytes:
        """The UPO of the given accepted invoices of a session; page = (number, pages, first,
        last, total) for a session's collective UPO."""
        root = etree.Element("{%s}Potwierdzenie" % UPO_NS, nsmap={None: UPO_NS})
        # The schema fixes the receiving party's name.
        _text(root, "NazwaPodmiotuPrzyjmujacego", "Ministerstwo Finansów")
        _text(root, "NumerReferencyjnySesji", session.reference)
        auth = etree.SubElement(root, "{%s}Uwierzytelnienie" % UPO_NS)
        context = etree.SubElement(auth, "{%s}IdKontekstu" % UPO_NS)
        _text(context, "Nip", session.nip)
        if session.login.token_reference:
            _text(auth, "NumerReferencyjnyTokenaKSeF", session.login.token_reference)
        else:
            _text(auth, "SkrotDokumentuUwierzytelniajacego", session.login.document_hash)
        if page:
            description = etree.SubElement(root, "{%s}OpisPotwierdzenia" % UPO_NS)
            for tag, value in zip(("Strona", "LiczbaStron", "ZakresDokumentowOd",
                                   "ZakresDokumentowDo", "CalkowitaLiczbaDokumentow"), page):
                _text(description, tag, str(value))
        _text(root, "NazwaStrukturyLogicznej", "Schemat_FA(3)_v1-0E.xsd")
        _text(root, "KodFormularza", "FA (3)")
        for invoice in invoices:
            document = etree.SubElement(root, "{%s}Dokument" % UPO_NS)
            _text(document, "NipSprzedawcy", invoice.facts.seller_nip)
            _text(document, "NumerKSeFDokumentu", invoice.ksef_number)
            _text(document, "NumerFaktury", invoice.facts.number)
            _text(document, "DataWystawieniaFaktury", invoice.facts.issue_date.isoformat())
            _text(document, "DataPrzeslaniaDokumentu", timestamp(invoice.invoicing_date))
            _text(document, "DataNadaniaNumeruKSeF", timestamp(invoice.acquisition_date))
            _text(document, "SkrotDokumentu", invoice.invoice_hash)
            _text(document, "TrybWysylki", invoice.mode)
        with self._lock:
            if not self.schema.validate(root):
                raise RuntimeError("UPO not valid: %s" % self.schema.error_log)
        return etree.tostring(root, xml_declaration=True, encoding="utf-8")
