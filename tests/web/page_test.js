async function run(){}; module.exports={run}
