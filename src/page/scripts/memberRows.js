// Every cell of rows 1 onward of every table, in document order, the heading row of the first
// table with members (of the first table with a row, while none has members), and the text of
// the member-count element at the same moment. The answer is one JSON text: handing over
// thousands of separate strings costs more than parsing it.
(function () {
    var tables = document.getElementsByTagName("table"), rows = [], headings = null;
    var headingsOfMembers = false;
    function texts(row) {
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
    return JSON.stringify({ headings: headings || [], rows: rows,
                            memberCount: count ? count.innerText : null });
})
