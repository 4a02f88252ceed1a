// Member rows whose cell in the number column holds a number, and the member-count element's
// text. The number column is the heading row's "QQ号" (the same rule as the program's column
// finder), else position 4.
(function () {
    var tables = document.getElementsByTagName("table"), count = 0, column = -1;
    function numberColumn(heading) {
        var cells = heading.cells, i;
        for (i = 0; i < cells.length; i++)
            if (cells[i].textContent.replace(/^[\s\u00a0]+|[\s\u00a0]+$/g, "") === "QQ号") return i;
        for (i = 0; i < cells.length; i++)
            if (cells[i].textContent.indexOf("QQ号") >= 0) return i;
        return 4;
    }
    for (var t = 0; t < tables.length; t++) {
        var r = tables[t].rows;
        if (r.length > 1 && column < 0) column = numberColumn(r[0]);
        for (var i = 1; i < r.length; i++) {
            var c = r[i].cells[column < 0 ? 4 : column];
            if (c && /^\s*\d+\s*$/.test(c.textContent)) count++;
        }
    }
    var shown = document.getElementById("groupMemberTit");
    return [count, shown ? shown.innerText : null];
})
