// Every cell of rows 1 onward of every table, in document order, the heading row of the first
// table with members (of the first table with a row, while none has members), and the text of
// the member-count element at the same moment. Rows folded while the page loaded give the texts
// kept for them and are unfolded once the answer is on its way: laying out thousands of rows
// again is the page's own work, which need not hold up the read. The answer is one JSON text:
// handing over thousands of separate strings costs more than parsing it.
(function () {
    var tables = document.getElementsByTagName("table"), rows = [], headings = null;
    var headingsOfMembers = false;
    function texts(row) {
        var folded = row.parentNode.orvantaFolded;
        if (folded) return folded.texts[row.sectionRowIndex];
        var out = [];
        for (var c = 0; c < row.cells.length; c++) out.push(row.cells[c].innerText);
        return out;
    }
    for (var t = 0; t < tables.length; t++) {
        var r = tables[t].rows;
        if (r.length > 0 && (headings === null || (!headingsOfMembers && r.length > 1))) {
            headings = texts(r[0]);
            headingsOfMembers = r.length > 1;
        }
        for (var i = 1; i < r.length; i++) rows.push(texts(r[i]));
    }
    var count = document.getElementById("groupMemberTit");
    var answer = JSON.stringify({ headings: headings || [], rows: rows,
                                  memberCount: count ? count.innerText : null });
    var folded = [];
    for (t = 0; t < tables.length; t++) {
        for (var b = 0; b < tables[t].tBodies.length; b++) {
            if (tables[t].tBodies[b].orvantaFolded) folded.push(tables[t].tBodies[b]);
        }
    }
    setTimeout(function () {
        for (var f = 0; f < folded.length; f++) {
            if (!folded[f].orvantaFolded) continue;
            folded[f].style.display = folded[f].orvantaFolded.display;
            folded[f].orvantaFolded = null;
        }
    }, 0);
    return answer;
})
