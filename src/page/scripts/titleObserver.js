// Installed in the member page before its own scripts run: it tells the program the texts of the
// group title and the member-count title as each document begins and whenever either changes, so
// that the program never has to ask. It changes nothing the page sees.
(function () {
    "use strict";
    var MARK = "\u0001orvanta-group-titles ";
    var IDS = ["groupTit", "groupMemberTit"];
    // Taken now, so that a page that replaces the console later does not silence the observer.
    var tell = console.debug.bind(console);
    var elements = [null, null];
    var told = null;

    function find() {
        return IDS.map(function (id) { return document.getElementById(id); });
    }

    function tellTitles() {
        elements = find();
        var heard = JSON.stringify(elements.map(function (element) {
            return element ? element.innerText : null;
        }));
        if (heard !== told) {
            told = heard;
            tell(MARK + heard);
        }
    }

    // Most changes are to other parts of the page, such as its member rows: the titles' texts
    // are taken again only for one that an element of theirs took part in.
    function touchesTitles(record) {
        return elements.some(function (element) {
            return element !== null && element.contains(record.target);
        });
    }

    new MutationObserver(function (records) {
        var now = find();
        if (now[0] !== elements[0] || now[1] !== elements[1] || records.some(touchesTitles)) {
            tellTitles();
        }
    }).observe(document, { childList: true, subtree: true, characterData: true });
    tellTitles();
})();
