// A suite of named checks: each passes or fails with its reason, printed as it ends.
'use strict';

class Suite {
  constructor(name) {
    this.name = name;
    this.passed = 0;
    this.failed = 0;
  }

  async test(name, check) {
    try {
      await check();
      this.passed += 1;
      console.log(`ok   ${this.name}: ${name}`);
    } catch (error) {
      this.failed += 1;
      console.log(`FAIL ${this.name}: ${name}: ${error.message.split('\n').slice(0, 12).join('\n    ')}`);
    }
  }

  // The suite's line in the summary (tests/check/summary.sh reads it).
  line() {
    return `${this.name}: ${this.passed} passed, ${this.failed} failed, 0 skipped`;
  }
}

module.exports = { Suite };
