// Member rows whose cell in the number column holds a number, and the member-count element's
// text. The number column is the heading row's "QQ号" (the same rule as the program's column
// finder), else position 4.
//
// While a run loads the page, the bodies of rows counted so far are folded: their cell texts are
// kept on the body and the body is taken out of layout, so that each load lays out its own rows
// and not the whole growing table. The member-rows read takes the kept texts and unfolds them.
(function (fold) {
    var tables = document.getElementsByTagName("table"), count = 0, column = -1;
    function numberColumn(heading) {
        var cells = heading.cells, i;
        for (i = 0; i < cells.length; i++)
            if (cells[i].textContent.replace(/^[\s\u00a0]+|[\s\u00a0]+$/g, "") === "QQ号") return i;
        for (i = 0; i < cells.length; i++)
            if (cells[i].textContent.indexOf("QQ号") >= 0) return i;
        return 4;
    }
    function numbered(row) {
        var c = row.cells[column < 0 ? 4 : column];
        return !!c && /^\s*\d+\s*$/.test(c.textContent);
    }
    for (var t = 0; t < tables.length; t++) {
        var table = tables[t], r = table.rows;
        if (r.length > 1 && column < 0) column = numberColumn(r[0]);
        for (var i = 1; i < r.length; i++) {
            if (!r[i].parentNode.orvantaFolded && numbered(r[i])) count++;
        }
        for (var b = 0; b < table.tBodies.length; b++) {
            var body = table.tBodies[b];
            if (body.orvantaFolded) {
                count += body.orvantaFolded.numbered;
            } else if (fold && body.rows.length && body.rows[0] !== r[0] &&
                       !body.contains(r[0])) {
                var texts = [], members = 0;
                for (var k = 0; k < body.rows.length; k++) {
                    var row = body.rows[k], cells = [];
                    for (var c = 0; c < row.cells.length; c++) cells.push(row.cells[c].innerText);
                    texts.push(cells);
                    if (numbered(row)) members++;
                }
                body.orvantaFolded = { texts: texts, numbered: members, display: body.style.display };
                body.style.display = "none";
            }
        }
    }
    var shown = document.getElementById("groupMemberTit");
    return [count, shown ? shown.innerText : null];
})
