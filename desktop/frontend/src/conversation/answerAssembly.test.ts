import { describe, expect, it } from "vitest";
import { joinAnswerPiece, stripToolMarkup, ToolMarkupFilter } from "./answerAssembly";

function run(pieces: string[]): string {
  const filter = new ToolMarkupFilter();
  return pieces.map((p) => filter.push(p)).join("");
}

describe("ToolMarkupFilter", () => {
  it.each([
    ["a DSML block in one piece", ['Sure. <｜DSML｜invoke name="x">{}</｜DSML｜invoke> Done'], "Sure. Done"],
    [
      "an opening tag split over three pieces",
      ["Here <｜DS", "ML｜function_calls>", "<｜DSML｜invoke>secret</｜DSML｜function_calls>", " after"],
      "Here  after",
    ],
    ["plain bars and a split closing tag", ["A <|DSML|x>", "hidden", "</|DS", "ML|x>tail"], "A tail"],
    ["no markup keeps spacing", ["    indented", "  code"], "    indented  code"],
    ["a lone invoke tag", ['x <invoke name="a">y</invoke> z'], "x y z"],
    ["a '<' that is not a tag comes out with the next piece", ["1 <", " 2"], "1 < 2"],
  ])("%s", (_name, pieces, expected) => {
    expect(run(pieces)).toBe(expected);
  });

  it("shows nothing while a block is open and reports holding", () => {
    const filter = new ToolMarkupFilter();
    expect(filter.push("ok <DSML>")).toBe("ok ");
    expect(filter.isHolding).toBe(true);
    expect(filter.push("<parameter>rm -rf</parameter>")).toBe("");
    expect(filter.push("</DSML>Visible")).toBe("Visible");
    expect(filter.isHolding).toBe(false);
  });

  it.each([
    ["an unfinished tag comes out", ["Value <|DS"], "Value ", "<|DS"],
    ["an open block stays hidden", ["ok <DSML>secret"], "ok ", ""],
    ["nothing held gives nothing", ["plain"], "plain", ""],
  ])("at the end of the text %s, and the filter starts afresh", (_name, pieces, shown, flushed) => {
    const filter = new ToolMarkupFilter();
    expect(pieces.map((p) => filter.push(p)).join("")).toBe(shown);
    expect(filter.flush()).toBe(flushed);
    expect(filter.isHolding).toBe(false);
    expect(filter.push("next")).toBe("next");
  });
});

describe("stripToolMarkup", () => {
  it.each([
    ["<DSML>a</DSML> text  <tool_calls>", "text"],
    ["  kept <｜｜DSML｜｜ a=1><DSML>x</DSML></｜｜DSML｜｜> end\t\tok ", "kept end ok"],
    ["Failed: </parameter>bad", "Failed: bad"],
    ["no markup at all  ", "no markup at all"],
  ])("%j", (input, expected) => {
    expect(stripToolMarkup(input)).toBe(expected);
  });
});

describe("joinAnswerPiece", () => {
  it.each([
    ["capital after a full stop", "First.", "Second", false, "First.\n\nSecond"],
    ["inverted question mark after !", "¡Hola!", "¿Qué tal?", false, "¡Hola!\n\n¿Qué tal?"],
    ["inside an open bold span", "**Note.", "Then", false, "**Note.Then"],
    ["bold closed again", "**a** b.", "C", false, "**a** b.\n\nC"],
    ["lower case goes on", "e.g.", "this", false, "e.g.this"],
    ["white space after the stop", "One. ", "Two", false, "One. Two"],
    ["pending break, no line feeds yet", "Done", "Next", true, "Done\n\nNext"],
    ["pending break counts line feeds on both sides", "Done\n", "\nNext", true, "Done\n\nNext"],
    ["pending break with enough already", "Done\n\n", "Next", true, "Done\n\nNext"],
  ])("%s", (_name, answer, piece, pending, expected) => {
    expect(joinAnswerPiece(answer, piece, pending).text).toBe(expected);
  });

  it("keeps a pending break for a blank piece or an empty answer", () => {
    expect(joinAnswerPiece("Done", "  ", true)).toEqual({ text: "Done  ", breakConsumed: false });
    expect(joinAnswerPiece("", "Start", true)).toEqual({ text: "Start", breakConsumed: false });
    expect(joinAnswerPiece("Done", "x", true).breakConsumed).toBe(true);
  });
});
