"""What KSeF checks in an invoice document once it has been decrypted."""

import datetime
import re

from lxml import etree

FA3_NS = "http://crd.gov.pl/wzor/2025/06/25/13775/"
MAX_SIZE = 1_000_000  # bytes, an invoice without attachments

# Characters the XML recommendation discourages, which KSeF refuses.
DISCOURAGED = re.compile(
    "[\x7f-\x84\x86-\x9f\ufdd0-\ufdef" +
    "".join("%s-%s" % (chr(plane * 0x10000 + 0xFFFE), chr(plane * 0x10000 + 0xFFFF))
            for plane in range(1, 17)) + "]")
DECLARED_ENCODING = re.compile(rb"^<\?xml[^>]*encoding\s*=\s*[\"']([^\"']+)[\"']")


class Refusal(Exception):
    """The invoice's status: code, description and details, as the status answer carries them."""

    def __init__(self, code, description, details, extensions=None):
        super().__init__(description)
        self.code = code
        self.description = description
        self.details = details
        self.extensions = extensions


SEMANTIC = "Błąd weryfikacji semantyki dokumentu faktury"
SEMANTIC_CODE = 450


class Facts:
    """What the rest of the processing needs from a valid document."""

    def __init__(self, seller_nip, kind, number, issue_date, has_attachment):
        self.seller_nip = seller_nip
        self.kind = kind
        self.number = number
        self.issue_date = issue_date
        self.has_attachment = has_attachment


class InvoiceChecker:
    def __init__(self, schema_path):
        self.schema = etree.XMLSchema(etree.parse(schema_path))

    def check(self, plain: bytes) -> Facts:
        """The facts of a document KSeF takes; raises Refusal for one it refuses."""
        if len(plain) > MAX_SIZE:
            raise Refusal(SEMANTIC_CODE, SEMANTIC, [
                "Rozmiar faktury %d B przekracza dopuszczalne %d B." % (len(plain), MAX_SIZE)])
        if plain.startswith(b"\xef\xbb\xbf"):
            raise Refusal(SEMANTIC_CODE, SEMANTIC, ["Dokument zawiera znak BOM."])
        declared = DECLARED_ENCODING.match(plain)
        if declared and declared.group(1).decode("ascii", "replace").lower() not in ("utf-8",
                                                                                     "utf8"):
            raise Refusal(SEMANTIC_CODE, SEMANTIC, [
                "Deklarowane kodowanie %s inne niż UTF-8." % declared.group(1).decode(
                    "ascii", "replace")])
        try:
            text = plain.decode("utf-8")
        except UnicodeDecodeError as error:
            raise Refusal(SEMANTIC_CODE, SEMANTIC,
                          ["Dokument nie jest zakodowany w UTF-8: %s." % error])
        found = DISCOURAGED.search(text)
        if found:
            raise Refusal(SEMANTIC_CODE, SEMANTIC, [
                "Niedozwolony znak U+%04X na pozycji %d." % (ord(found.group()), found.start())])
        parser = etree.XMLParser(resolve_entities=False, no_network=True, load_dtd=False,
                                 huge_tree=False, remove_comments=False)
        try:
            root = etree.fromstring(plain, parser)
        except etree.XMLSyntaxError as error:
            raise Refusal(SEMANTIC_CODE, SEMANTIC, ["Dokument nie jest poprawnym XML: %s" % error])
        tree = root.getroottree()
        if tree.docinfo.doctype:
            raise Refusal(SEMANTIC_CODE, SEMANTIC, ["Dokument zawiera deklarację DOCTYPE."])
        # Processing instructions before or after the root element, or inside it.
        siblings = []
        for step in (etree._Element.getprevious, etree._Element.getnext):
            node = step(root)
            while node is not None:
                siblings.append(node)
                node = step(node)
        if any(isinstance(n, etree._ProcessingInstruction)
               for n in siblings + list(root.iter(etree.PI))):
            raise Refusal(SEMANTIC_CODE, SEMANTIC, ["Dokument zawiera instrukcję przetwarzania."])
        if not self.schema.validate(tree):
            details = ["Dokument nie jest zgodny ze schemą (xsd)."]
            details += ["Wiersz %d: %s" % (e.line, e.message) for e in self.schema.error_log][:20]
            raise Refusal(SEMANTIC_CODE, SEMANTIC, details)
        ns = {"fa": FA3_NS}
        return Facts(seller_nip=root.findtext("fa:Podmiot1/fa:DaneIdentyfikacyjne/fa:NIP",
                                              namespaces=ns),
                     kind=root.findtext("fa:Fa/fa:RodzajFaktury", namespaces=ns),
                     number=root.findtext("fa:Fa/fa:P_2", namespaces=ns),
                     issue_date=datetime.date.fromisoformat(
                         root.findtext("fa:Fa/fa:P_1", namespaces=ns)),
                     has_attachment=root.find("fa:Zalacznik", namespaces=ns) is not None)

